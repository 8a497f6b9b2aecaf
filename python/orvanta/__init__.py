"""Orvanta from Python: packing problems over dense 0/1 matrices, solved by COIN-OR CLP and CBC.

A model is a matrix of 0/1 cells (rows are sensors, columns are covers) and one right part per
row (a sensor's battery); a solve maximizes the sum of the column variables so that, in every
row, the columns holding a 1 add up to at most the row's right part.

    >>> import numpy, orvanta
    >>> model = orvanta.Model(numpy.array([[1, 0, 1], [0, 1, 1]]), [2, 1])
    >>> orvanta.solve(model).x
    array([2, 1, 0])
"""

from ._orvanta import Model, Result, __version__, read, read_lp, solve

__all__ = ["Model", "Result", "read", "read_lp", "solve"]
