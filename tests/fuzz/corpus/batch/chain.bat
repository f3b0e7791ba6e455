FUZZ.BAT again
