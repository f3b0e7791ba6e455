ECHO 50% lone %
ECHO "open > quoted
ECHO >
IF
IF NOT
IF ==b x
SET =x
Q:
CALL
SHIFT
GOTO nolabel
after eof
