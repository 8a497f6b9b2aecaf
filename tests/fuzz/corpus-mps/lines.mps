NAME          ORVANTA   FREE
ROWS
 N  OBJROW
 L  R0
 L  R1
 L  R2
COLUMNS
    y0 OBJROW -1 R0 1
    y0 R1 1
    y1 OBJROW -1 R0 1
    y1 R1 1
    y2 OBJROW -1 R0 1
    y2 R1 1
    y3 OBJROW -1 R0 1
    y3 R1 1
    y4 OBJROW -1 R0 1
    y4 R1 1
    y5 OBJROW -1 R0 1
    y5 R1 1
    y6 OBJROW -1 R0 1
    y6 R1 1
    y7 OBJROW -1 R0 1
    y7 R1 1
    y8 OBJROW -1 R0 1
    y8 R1 1
    y9 OBJROW -1 R0 1
    y9 R1 1
    y10 OBJROW -1 R0 1
RHS
    RHS R0 1 R1 2147483647
ENDATA
