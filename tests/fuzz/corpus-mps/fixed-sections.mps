NAME          T
OBJSENSE
    MAX
ROWS
 N  OBJ
 L  R0
 G  R1
 E  R2
COLUMNS
    MARKER                 'MARKER'                 'INTORG'
    y0        OBJ       1              R0        1
    y1        OBJ       1              R1        1
    MARKER                 'MARKER'                 'INTEND'
    y2        OBJ       1              R0        1
    y2        R2        1
RHS
    RHS       R0        2              R1        1
    RHS       R2        1              OBJ       3
RANGES
    RNG       R1        4              R2        -2
BOUNDS
 UP BND       y0        4
 LO BND       y1        1
 FX BND       y2        1
 FR BND       y0
 MI BND       y1
 PL BND       y1
 BV BND       y2
 LI BND       y0        0
 UI BND       y0        1e30
 SC BND       y1        5
ENDATA
