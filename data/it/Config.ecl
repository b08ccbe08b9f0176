texts.txt
help.txt
