# Turns the man page text (docs/pc98.1.txt) into roff.
#   = NAME        a section heading
#   * TERM        a term; the lines after it until a blank line describe it
#   $ COMMAND     a command line, shown bold on a line of its own (the
#                 lines after it start below it)
#   (blank)       a new paragraph
# Text is taken as roff text otherwise (\- and \e may be written).
function text(s) {
    if (s ~ /^[.']/) s = "\\&" s
    return s
}
BEGIN { print ".TH PC98 1 \"\" \"pc98 " version "\" \"User Commands\"" }
/^= / { print ".SH " substr($0, 3); next }
/^\* / { print ".TP"; print ".B " substr($0, 3); next }
/^\$ / { print ".PP"; print ".B " text(substr($0, 3)); print ".br"; next }
/^$/ { print ".PP"; next }
{ print text($0) }
