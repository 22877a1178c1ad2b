# fish completion for folkforge(6)

# Nothing but what is listed: a CHOICE is a word, not a file.
complete -c folkforge -f
complete -c folkforge -s s -l seed -x -d 'Roll with this seed'
complete -c folkforge -s l -l lists -x -a '(__fish_complete_directories (commandline -ct))' -d 'Read every list from DIR'
complete -c folkforge -s n -l count -x -d 'Make each choice COUNT times'
complete -c folkforge -s f -l format -x -a 'text json csv line markdown' -d 'Prep mode format'
complete -c folkforge -l log -r -F -d 'Append every sheet shown to FILE'
complete -c folkforge -l check-lists -d 'Report on the lists'
complete -c folkforge -l fix-list -r -F -d 'Rewrite the list FILE'
complete -c folkforge -l setting -r -F -d 'Read the setting FILE'
complete -c folkforge -l no-setting -d 'Read no setting'
complete -c folkforge -l print-setting -d 'Write the built-in choices as a setting'
complete -c folkforge -l no-repeats -d 'Draw no entry again before all were drawn'
complete -c folkforge -s h -l help -d 'Display help'
complete -c folkforge -s V -l version -d 'Output version information'
# A setting's own words, as the program's help lists them for the setting the line would read.
function __folkforge_choices
    set -l words (commandline -opc)
    set -l ask
    for k in (seq 2 (count $words))
        switch $words[$k]
            case --no-setting '--setting=*'
                set -a ask $words[$k]
            case --setting
                set -a ask --setting $words[(math $k + 1)]
        end
    end
    set -l own
    command -q -- $words[1]; and set own ($words[1] $ask --help 2>/dev/null | awk '/^CHOICE is a menu number or its word:$/ { on = 1; next }
      on && /^or any/ { exit }
      on { for (i = 1; i < NF; i++) if ($i ~ /^[0-9]+$/) print $i, $(i + 1) }' | sort -n | cut -d' ' -f2)
    if test (count $own) -gt 0
        printf '%s\n' $own any
    else
        printf '%s\n' male-human female-human male-elf female-elf male-dwarf female-dwarf male-wolfen female-wolfen d-bee any
    end
end
complete -c folkforge -a '(__folkforge_choices)'
