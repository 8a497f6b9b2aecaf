Maximize
 obj: y0 + y1 + y2
Subject To
 R0: y0 + 2 + y2 <= 2
 R1: y1 + y2 <= 1
Bounds
 y0 <= 1
Binary
 y1
General
 y2
End
