"""Orvanta from Python: packing problems over dense 0/1 matrices, solved by COIN-OR CLP and CBC.

A model is a matrix of 0/1 cells (rows are sensors, columns are covers) and one right part per
row (a sensor's battery); a solve maximizes the sum of the column variables so that, in every
row, the columns holding a 1 add up to at most the row's right part.

    >>> import numpy, orvanta
    >>> model = orvanta.Model(numpy.array([[1, 0, 1], [0, 1, 1]]), [2, 1])
    >>> orvanta.solve(model).x
    array([2, 1, 0])

A study, from generated networks to the report's figures:

    models = orvanta.generate(sensors=200, targets=20, count=10)   # with model.params
    results = orvanta.solve_series(models, jobs=4)                 # a pandas DataFrame
    orvanta.report(results, out="study")                           # study/index.html
"""

from ._orvanta import Model, Result, __version__, read, read_lp, solve
from .reporting import report
from .study import SensorModel, generate, solve_series

__all__ = ["Model", "Result", "SensorModel", "generate", "read", "read_lp", "report", "solve",
           "solve_series"]
