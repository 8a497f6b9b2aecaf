# LP Problem
#==============================
# Series 5
# Experiment 8
#==============================

#!ROWS 3
#!COLUMNS 3

#!OBJECTIVE 
y0 + y1 + y2 -> max;

#!CONSTRAINTS 3
y0 + y1 <= 1;
y1 + y2 <= 1;
y0 + y2 <= 1;

