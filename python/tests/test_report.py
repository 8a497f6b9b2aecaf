"""The study report: its summary and figures checked through matplotlib's objects, the page and
its files, orvanta-report on the CSV of orvanta-solve, and the page opened in a real browser."""

import json
import os
import pathlib
import re
import shutil
import subprocess
import sys

import numpy
import pandas
import pytest

import orvanta
from orvanta import reporting

BINARY_DIR = pathlib.Path(os.environ.get("ORVANTA_BINARY_DIR", "/nonexistent"))
GENERATE = BINARY_DIR / "generate" / "orvanta-generate"
SOLVE = BINARY_DIR / "app" / "orvanta-solve"
REPORT = BINARY_DIR / "python" / "orvanta-report"


@pytest.fixture
def table():
    """Six models of two sizes with known figures."""
    return pandas.DataFrame({
        "name": [f"WSN_01_{e:03d}.LP" for e in range(6)],
        "sensors": [100, 100, 100, 200, 200, 200],
        "lp_objective": [30.0, 33.0, 36.0, 60.0, 64.0, 68.0],
        "ip_objective": [30, 32, 34, 59, 62, 65],
        "ip_status": ["optimal"] * 5 + ["time_limit"],
        "lp_seconds": [0.001, 0.002, 0.003, 0.01, 0.02, 0.03],
        "ip_seconds": [0.1, 0.2, 0.3, 1.0, 2.0, 30.0],
    }).assign(lp_ip_gap=lambda t: (t.lp_objective - t.ip_objective) / t.lp_objective)


# Guards against a summary that miscounts: per size the models, the proven optima, the means and
# spreads of lifetime and bound, the gap in percent and the median times.
def test_the_summary_per_size(table):
    totals = reporting.summary(table).set_index("sensors")
    assert list(totals["models"]) == [3, 3] and list(totals["proven"]) == [3, 2]
    assert list(totals["lifetime_mean"]) == [32, 62] and list(totals["lifetime_sd"]) == [2, 3]
    assert list(totals["lp_mean"]) == [33, 64] and list(totals["lp_sd"]) == [3, 4]
    assert totals.loc[200, "gap_max_pct"] == pytest.approx(100 * 3 / 68)
    assert list(totals["ip_seconds_median"]) == [0.2, 2.0]


# Guards against a lifetime figure that plots something else: per size the mean and standard
# deviation of the integer objective, the LP bound beside it, labelled axes and legend.
def test_the_lifetime_figure_shows_means_and_spreads(table):
    axes = reporting.lifetime_figure(table).axes[0]
    assert axes.get_xlabel() == "Sensors" and "Lifetime" in axes.get_ylabel()
    assert [t.get_text() for t in axes.get_legend().get_texts()] == ["Integer program",
                                                                    "LP bound"]
    (ip, lp) = axes.containers
    for bars, means, spreads in ((ip, [32, 62], [2, 3]), (lp, [33, 64], [3, 4])):
        line, _, (whiskers,) = bars.lines
        assert list(line.get_ydata()) == means
        assert numpy.allclose(line.get_xdata(), [100, 200], atol=3)
        heights = [segment[1][1] - segment[0][1] for segment in whiskers.get_segments()]
        assert heights == pytest.approx([2 * s for s in spreads])
    assert ip.lines[0].get_color() != lp.lines[0].get_color()


# Guards against box plots of the wrong data or scale: the gap in percent per size, and the
# times of both variants per size on a log axis.
def test_the_gap_and_time_figures(table):
    axes = reporting.gap_figure(table).axes[0]
    assert axes.get_ylabel() == "LP/IP gap (%)" and axes.get_xlabel() == "Sensors"
    assert [t.get_text() for t in axes.get_xticklabels()] == ["100", "200"]
    medians = [line.get_ydata()[0] for line in axes.lines if len(line.get_xdata()) == 2 and
               line.get_color() == reporting.VERMILLION]
    assert medians == pytest.approx([100 / 33, 100 / 32])

    axes = reporting.time_figure(table).axes[0]
    assert axes.get_yscale() == "log" and axes.get_ylabel() == "Solve time (s)"
    assert [t.get_text() for t in axes.get_legend().get_texts()] == ["LP", "Integer"]
    black = [line.get_ydata()[0] for line in axes.lines if line.get_color() == "#000000"]
    assert sorted(black) == pytest.approx(sorted([0.002, 0.02, 0.2, 2.0]))


# Guards against a report folder that misses a part: the page with its table, every figure as
# PNG and SVG, the results, the summary and the run record.
def test_the_report_folder(table, tmp_path):
    table.attrs["run"] = {"jobs": 4, "time_limit": 60, "command": "study.py"}
    page = pathlib.Path(orvanta.report(table, out=tmp_path / "study"))
    assert page == tmp_path / "study" / "index.html"
    names = sorted(p.name for p in page.parent.iterdir())
    assert names == ["gap.png", "gap.svg", "index.html", "lifetime.png", "lifetime.svg",
                     "results.csv", "run.json", "summary.csv", "time.png", "time.svg"]
    text = page.read_text()
    assert re.findall(r'<img src="([a-z]+\.png)"', text) == ["lifetime.png", "gap.png",
                                                             "time.png"]
    assert "<td>study.py</td>" in text and "<th>proven</th>" in text and "gap mean %" in text
    run = json.loads((page.parent / "run.json").read_text())
    assert run["jobs"] == 4 and {"report_date", "report_host", "orvanta"} <= set(run)
    assert pandas.read_csv(page.parent / "results.csv").shape == table.shape
    assert (page.parent / "lifetime.png").read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"


def program_environment():
    # Under AddressSanitizer only the interpreter loads the runtime first; other programs not.
    return {k: v for k, v in os.environ.items() if k not in ("LD_PRELOAD", "ASAN_OPTIONS")}


# Guards against a report that needs the module's table: orvanta-report reads the CSV of
# orvanta-solve, puts the variants side by side and takes the sizes from the manifests beside
# the models of orvanta-generate.
@pytest.mark.skipif(not (GENERATE.is_file() and SOLVE.is_file() and REPORT.is_file()),
                    reason="orvanta-generate, orvanta-solve or orvanta-report is not built here")
def test_orvanta_report_on_the_csv_of_orvanta_solve(tmp_path):
    for series, sensors in ((1, 40), (2, 80)):
        subprocess.run([GENERATE, "--sensors", str(sensors), "--targets", "6", "--count", "2",
                        "--series", str(series), "--folder", "."], cwd=tmp_path, check=True,
                       env=program_environment())
    subprocess.run([SOLVE, "--csv", "results.csv", "--wide", "wide.csv", "output"], cwd=tmp_path,
                   check=True, env=program_environment())
    # The lines per variant and the table of one line per model give the same report.
    for results, out in (("results.csv", "report"), ("wide.csv", "wide")):
        done = subprocess.run([REPORT, results, "--out", out], cwd=tmp_path,
                              capture_output=True, text=True)
        assert done.returncode == 0, done.stderr
        assert done.stdout == f"{out}/index.html\n"
        totals = pandas.read_csv(tmp_path / out / "summary.csv")
        assert list(totals["sensors"]) == [40, 80] and list(totals["models"]) == [2, 2]
        run = json.loads((tmp_path / out / "run.json").read_text())
        assert run["results"] == "results.csv" and run["threads"] == 1
        assert run["time_limit"] is None and run["orvanta"] == orvanta.__version__
        assert run["command"].endswith(" --csv results.csv --wide wide.csv output")
        assert run["clp"] == orvanta._orvanta._built_with["clp"] and run["models"] == 4
    assert (pandas.read_csv(tmp_path / "report" / "summary.csv")
            .equals(pandas.read_csv(tmp_path / "wide" / "summary.csv")))
    results = pandas.read_csv(tmp_path / "report" / "results.csv")
    assert list(results["targets"]) == [6] * 4
    solved = orvanta.solve(orvanta.read_lp(tmp_path / "output" / "WSN_01_000.LP"))
    assert results.loc[0, "ip_objective"] == solved.objective
    bad = subprocess.run([REPORT, "missing.csv"], cwd=tmp_path, capture_output=True, text=True)
    assert bad.returncode == 1 and bad.stderr.startswith("orvanta-report: ")


# Guards against a CSV of solve_series that does not come back: written and read again, it
# makes the same report.
def test_a_series_csv_reads_back(tmp_path):
    models = orvanta.generate(sensors=40, targets=5, count=2)
    table = orvanta.solve_series(models, progress=False)
    table.to_csv(tmp_path / "results.csv", index=False)
    (tmp_path / "results.csv.json").write_text(json.dumps(table.attrs["run"]))
    read = reporting.read_results(tmp_path / "results.csv")
    assert list(read["ip_objective"]) == list(table["ip_objective"])
    assert read.attrs["run"]["cbc"] == table.attrs["run"]["cbc"]


def browser():
    for name in ("chromium", "chromium-browser"):
        if shutil.which(name):
            return shutil.which(name)
    return None


# Guards against a page that shows broken images or nothing in a real browser: headless
# chromium counts the images that loaded and takes a screenshot, which must not be blank.
@pytest.mark.skipif(browser() is None, reason="no chromium here (Debian's chromium)")
def test_the_page_in_a_browser(table, tmp_path):
    page = pathlib.Path(orvanta.report(table, out=tmp_path / "study"))
    check = page.with_name("check.html")
    check.write_text(page.read_text().replace("</body>", (
        "<script>window.addEventListener('load', () => document.body.setAttribute("
        "'data-loaded', [...document.images].filter(i => i.complete && i.naturalWidth > 0)"
        ".length + ' of ' + document.images.length));</script></body>")))
    environment = {**program_environment(), "HOME": str(tmp_path)}
    flags = [browser(), "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
             f"--user-data-dir={tmp_path / 'profile'}", "--allow-file-access-from-files",
             "--virtual-time-budget=5000"]
    dom = subprocess.run([*flags, "--dump-dom", check.as_uri()], capture_output=True,
                         text=True, env=environment, timeout=120)
    assert dom.returncode == 0, dom.stderr
    assert 'data-loaded="3 of 3"' in dom.stdout
    shot = tmp_path / "shot.png"
    done = subprocess.run([*flags, f"--screenshot={shot}", "--window-size=1000,1400",
                           page.as_uri()], capture_output=True, text=True, env=environment,
                          timeout=120)
    assert done.returncode == 0 and shot.is_file(), done.stderr
    from matplotlib import image
    pixels = image.imread(shot)
    assert pixels.std() > 0.05 and (pixels[..., :3] < 0.5).mean() > 0.005
