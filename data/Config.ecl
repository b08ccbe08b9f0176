texts-en.txt
help-en.txt
