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
complete -c folkforge -s h -l help -d 'Display help'
complete -c folkforge -s V -l version -d 'Output version information'
complete -c folkforge -a 'male-human female-human male-elf female-elf male-dwarf female-dwarf male-wolfen female-wolfen d-bee any'
