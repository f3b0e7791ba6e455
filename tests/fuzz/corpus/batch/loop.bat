:a
GOTO a
