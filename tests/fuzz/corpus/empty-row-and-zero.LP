# LP Problem
#==============================
# Series 99
# Experiment 999
#==============================

#!ROWS 3
#!COLUMNS 1

#!OBJECTIVE 
y0 -> max;

#!CONSTRAINTS 3
 <= 4;
y0 <= 0;
y0 <= 2147483647;

