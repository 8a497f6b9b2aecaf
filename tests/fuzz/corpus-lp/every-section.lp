\ every section
Maximize
 obj: y0 + 1 y1
 + y2 + 0
Subject To
 c1: y0 + y2 <= 2
 c2: y1 + y2 =< 1
 c3: y0 - y1 >= -4
 y0 + 2.5e0 y1 = 3
Bounds
 0 <= y0 <= +inf
 y1 >= 0
 y2 free
 -infinity <= y0
Generals
 y0 y1
Binaries
 y2
End
