\Problem name: ORVANTA

Minimize
packing: - y0 - y1 - y2 - y3 - y4 - y5 - y6 - y7 - y8 - y9
 - y10
Subject To
R0:  y0 + y1 + y2 + y3 + y4 + y5 + y6 + y7 + y8 + y9
 + y10 <= 1
R1:  y0 + y1 + y2 + y3 + y4 + y5 + y6 + y7 + y8 + y9
 <= 2147483647
R2:  <= 0
Bounds
End
