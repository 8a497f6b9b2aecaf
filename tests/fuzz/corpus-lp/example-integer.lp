\Problem name: ORVANTA

Minimize
packing: - y0 - y1 - y2
Subject To
R0:  y0 + y2 <= 2
R1:  y1 + y2 <= 1
Bounds
Integers
y0 y1 y2 
End
