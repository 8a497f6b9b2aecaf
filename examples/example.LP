# LP Problem
#==============================
# Series 5
# Experiment 7
#==============================

#!ROWS 2
#!COLUMNS 3

#!OBJECTIVE 
y0 + y1 + y2 -> max;

#!CONSTRAINTS 2
y0 + y2 <= 2;
y1 + y2 <= 1;

