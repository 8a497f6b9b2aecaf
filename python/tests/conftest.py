"""What the module's tests share: the facade's reference program, and models made by it."""

import os
import pathlib
import subprocess

import pytest

REFERENCE = os.environ.get("ORVANTA_FACADE_REFERENCE", "")
SOURCE_DIR = pathlib.Path(os.environ.get("ORVANTA_SOURCE_DIR", pathlib.Path(__file__).parents[2]))


def reference(*arguments):
    """Runs facade_reference and returns what it printed."""
    if not REFERENCE:
        pytest.skip("ORVANTA_FACADE_REFERENCE is not set (run the tests through ctest)")
    done = subprocess.run([REFERENCE, *map(str, arguments)], capture_output=True, text=True,
                          check=True)
    return done.stdout


def sensor_models(folder, series, size, count):
    """Writes the benchmarks' sensor-network models into folder/output and returns their paths."""
    (folder / "output").mkdir(exist_ok=True)
    reference("sensors", folder, series, size, count)
    return [folder / "output" / f"WSN_{series:02d}_{e:03d}.LP" for e in range(count)]


@pytest.fixture(scope="session")
def hard_model_file(tmp_path_factory):
    """A 1000 x 1000 sensor-network model that no solve proves optimal within minutes."""
    return sensor_models(tmp_path_factory.mktemp("hard"), 1, 1000, 2)[1]
