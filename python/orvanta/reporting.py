"""The study report: a summary table per size and the figures papers show, as PNG and SVG, on one
HTML page with the run record, from solve_series' table or from orvanta-solve's CSV."""

import argparse
import datetime
import html
import json
import math
import os
import pathlib
import platform
import sys

from . import study

__all__ = ["report", "read_results", "summary", "lifetime_figure", "gap_figure", "time_figure",
           "main"]

# Okabe and Ito's palette, told apart with every common colour blindness.
BLUE, VERMILLION, GREEN, ORANGE = "#0072B2", "#D55E00", "#009E73", "#E69F00"
# A column of a two-column paper, in inches, and the type size that stays readable there.
_WIDTH, _HEIGHT, _POINTS = 3.4, 2.5, 8


def _size_column(table):
    return "sensors" if "sensors" in table and table["sensors"].notna().any() else "rows"


def _size_label(column):
    return "Sensors" if column == "sensors" else "Rows"


def read_results(path):
    """A results table from a CSV: solve_series' own (written with DataFrame.to_csv), or the lines
    of orvanta-solve --csv, one per model and variant, put side by side per model and joined with
    the manifest of orvanta-generate beside each model file. The run record comes from
    PATH.json beside the CSV, when there is one."""
    import pandas

    path = pathlib.Path(os.fsdecode(path))
    # Exactly the numbers written: the default parser may differ from them in the last bit.
    table = pandas.read_csv(path, float_precision="round_trip")
    if "variant" in table and "objective" in table:
        table = _side_by_side(table, path.parent)
    record = pathlib.Path(f"{path}.json")
    if record.is_file():
        table.attrs["run"] = json.loads(record.read_text(encoding="utf-8"))
    else:
        # Without a record, the settings that the CSV's own columns hold.
        run = {"results": str(path)}
        for key in ("threads", "time_limit", "node_limit", "gap_limit", "version"):
            if key in table:
                values = sorted({_cell(v) for v in table[key]} - {""})
                run[key] = ", ".join(values) if values else None
        table.attrs["run"] = run
    return table


def _side_by_side(lines, folder):
    """orvanta-solve's lines (file, variant, ..., objective, status, bound, gap, seconds, nodes,
    settings) as one row per model file."""
    import pandas

    rows = {}
    cache = {}
    for line in lines.to_dict("records"):
        file = str(line["file"])
        row = rows.get(file)
        if row is None:
            # The path as orvanta-solve was given it: from where it ran, or from the CSV's folder.
            params = study.manifest_params(file, cache)
            if not params and not os.path.isabs(file):
                params = study.manifest_params(folder / file, cache)
            row = {"name": os.path.basename(file), "file": file, **params,
                   "rows": line["rows"], "columns": line["columns"], "ones": line["ones"]}
            rows[file] = row
        prefix = "lp" if line["variant"] == "float" else "ip"
        row[f"{prefix}_objective"] = line["objective"]
        row[f"{prefix}_status"] = line["status"]
        if prefix == "ip":
            row["ip_bound"] = line.get("bound")
            row["ip_gap"] = line.get("gap")
        row[f"{prefix}_seconds"] = line["seconds"]
        row[f"{prefix}_nodes"] = line["nodes"]
        for key in ("threads", "time_limit", "node_limit", "gap_limit", "version"):
            if key in line:
                row[key] = line[key]
    for row in rows.values():
        lp, ip = row.get("lp_objective"), row.get("ip_objective")
        if "lp_objective" in row and "ip_objective" in row:
            good = (row.get("lp_status") == "optimal" and _number(lp) and _number(ip) and lp > 0)
            row["lp_ip_gap"] = (lp - ip) / lp if good else None
    return pandas.DataFrame(list(rows.values()))


def _number(value):
    return value is not None and not (isinstance(value, float) and math.isnan(value))


def summary(table):
    """Per size: models, proven (integer optimum proven), the mean and standard deviation of the
    lifetime (the integer objective) and of the LP bound, the LP/IP gap's mean and largest (%),
    and the median seconds of each variant."""
    import pandas

    size = _size_column(table)
    out = []
    for value, group in table.groupby(size, sort=True):
        row = {size: value, "models": len(group)}
        if "ip_status" in group:
            row["proven"] = int((group["ip_status"] == "optimal").sum())
        if "ip_objective" in group:
            row["lifetime_mean"] = group["ip_objective"].mean()
            row["lifetime_sd"] = group["ip_objective"].std()
        if "lp_objective" in group:
            row["lp_mean"] = group["lp_objective"].mean()
            row["lp_sd"] = group["lp_objective"].std()
        if "lp_ip_gap" in group:
            row["gap_mean_pct"] = 100 * group["lp_ip_gap"].mean()
            row["gap_max_pct"] = 100 * group["lp_ip_gap"].max()
        for prefix, name in (("lp", "lp_seconds_median"), ("ip", "ip_seconds_median")):
            if f"{prefix}_seconds" in group:
                row[name] = group[f"{prefix}_seconds"].median()
        out.append(row)
    return pandas.DataFrame(out)


def _figure():
    from matplotlib.figure import Figure

    figure = Figure(figsize=(_WIDTH, _HEIGHT), layout="constrained")
    axes = figure.add_subplot()
    axes.tick_params(labelsize=_POINTS)
    axes.grid(True, color="#dddddd", linewidth=0.5)
    axes.set_axisbelow(True)
    return figure, axes


def _groups(table, size, column):
    sizes, values = [], []
    for value, group in table.groupby(size, sort=True):
        data = group[column].dropna().astype(float)
        sizes.append(value)
        values.append(data.to_numpy())
    return sizes, values


def lifetime_figure(table):
    """The network lifetime (the integer optimum, mean and standard deviation per size) against
    the size, with the LP bound beside it."""
    figure, axes = _figure()
    size = _size_column(table)
    sizes = sorted(table[size].dropna().unique())
    span = (max(sizes) - min(sizes)) if len(sizes) > 1 else max(abs(sizes[0]), 1)
    shift = 0.012 * span
    for column, label, colour, marker, offset in (
            ("ip_objective", "Integer program", BLUE, "o", -shift),
            ("lp_objective", "LP bound", VERMILLION, "s", shift)):
        if column not in table or not table[column].notna().any():
            continue
        grouped = table.groupby(size, sort=True)[column]
        means, spreads = grouped.mean(), grouped.std().fillna(0)
        axes.errorbar(means.index.to_numpy(dtype=float) + offset, means.to_numpy(),
                      yerr=spreads.to_numpy(), label=label, color=colour, marker=marker,
                      markersize=3.5, linewidth=1, capsize=2.5, elinewidth=0.8)
    axes.set_xlabel(_size_label(size), fontsize=_POINTS)
    axes.set_ylabel("Lifetime (battery units)", fontsize=_POINTS)
    axes.set_title("Network lifetime by size", fontsize=_POINTS + 1)
    axes.legend(fontsize=_POINTS - 1, frameon=False)
    return figure


def gap_figure(table):
    """The LP/IP gap, (LP - IP) / LP in percent, per size as box plots."""
    figure, axes = _figure()
    size = _size_column(table)
    sizes, values = _groups(table, size, "lp_ip_gap")
    axes.boxplot([100 * v for v in values], labels=[f"{s:g}" for s in sizes], widths=0.5,
                 patch_artist=True, boxprops={"facecolor": "#cfe3f2", "color": BLUE},
                 medianprops={"color": VERMILLION}, flierprops={"markersize": 3})
    axes.set_xlabel(_size_label(size), fontsize=_POINTS)
    axes.set_ylabel("LP/IP gap (%)", fontsize=_POINTS)
    axes.set_title("LP/IP gap by size", fontsize=_POINTS + 1)
    return figure


def time_figure(table):
    """The solve seconds of each variant per size, box plots side by side, on a log scale."""
    figure, axes = _figure()
    size = _size_column(table)
    variants = [(c, l, colour) for c, l, colour in
                (("lp_seconds", "LP", ORANGE), ("ip_seconds", "Integer", GREEN))
                if c in table and table[c].notna().any()]
    width = 0.8 / max(len(variants), 1)
    handles = []
    for k, (column, label, colour) in enumerate(variants):
        sizes, values = _groups(table, size, column)
        positions = [i + (k - (len(variants) - 1) / 2) * width for i in range(len(sizes))]
        boxes = axes.boxplot([[max(x, 1e-4) for x in v] for v in values], positions=positions,
                             widths=width * 0.85, patch_artist=True, manage_ticks=False,
                             boxprops={"facecolor": colour, "color": "#333333"},
                             medianprops={"color": "#000000"}, flierprops={"markersize": 3})
        handles.append((boxes["boxes"][0], label))
        axes.set_xticks(range(len(sizes)), [f"{s:g}" for s in sizes])
    axes.set_yscale("log")
    axes.set_xlabel(_size_label(size), fontsize=_POINTS)
    axes.set_ylabel("Solve time (s)", fontsize=_POINTS)
    axes.set_title("Solve time by size", fontsize=_POINTS + 1)
    if handles:
        axes.legend([h for h, _ in handles], [l for _, l in handles], fontsize=_POINTS - 1,
                    frameon=False)
    return figure


_FIGURES = (
    ("lifetime", lifetime_figure, ("ip_objective", "lp_objective"),
     "Lifetime against size, mean and standard deviation, with the LP bound beside it"),
    ("gap", gap_figure, ("lp_ip_gap",), "LP/IP gap by size"),
    ("time", time_figure, ("lp_seconds", "ip_seconds"), "Solve time by size (log scale)"),
)


def _cell(value):
    if isinstance(value, float):
        if math.isnan(value):
            return ""
        return f"{value:.4g}"
    return str(value)


# The summary's headers on the page (summary.csv keeps the column names).
_HEADERS = {"lifetime_mean": "lifetime mean", "lifetime_sd": "lifetime sd", "lp_mean": "LP mean",
            "lp_sd": "LP sd", "gap_mean_pct": "gap mean %", "gap_max_pct": "gap max %",
            "lp_seconds_median": "LP s median", "ip_seconds_median": "IP s median"}


def _html_table(table):
    head = "".join(f"<th>{html.escape(_HEADERS.get(c, str(c)))}</th>" for c in table.columns)
    body = "".join("<tr>" + "".join(f"<td>{html.escape(_cell(v))}</td>" for v in row) + "</tr>"
                   for row in table.itertuples(index=False))
    return f"<table><thead><tr>{head}</tr></thead><tbody>{body}</tbody></table>"


def report(table, out="report", title="Sensor-network lifetime study"):
    """Writes the study's report into the folder out (made when missing) and returns the path of
    its page, out/index.html: the summary table per size (also summary.csv), the figures
    lifetime, gap and time as PNG and SVG, the results (results.csv) and the run record
    (run.json): how the results were made (table.attrs["run"], as solve_series leaves it) and
    when and where the report was."""
    out = pathlib.Path(os.fsdecode(out))
    out.mkdir(parents=True, exist_ok=True)
    if len(table) == 0:
        raise ValueError("the results table has no rows")
    table.to_csv(out / "results.csv", index=False)
    totals = summary(table)
    totals.to_csv(out / "summary.csv", index=False)
    pictures = []
    for name, make, needs, caption in _FIGURES:
        if not any(c in table and table[c].notna().any() for c in needs):
            continue
        figure = make(table)
        figure.savefig(out / f"{name}.png", dpi=200)
        figure.savefig(out / f"{name}.svg", metadata={"Date": None})
        pictures.append((name, caption))
    run = dict(table.attrs.get("run", {}))
    made = {"report_date": datetime.datetime.now(datetime.timezone.utc)
            .strftime("%Y-%m-%dT%H:%M:%SZ"),
            "report_host": platform.node(),
            "report_command": " ".join([sys.executable, *sys.argv]) if sys.argv else "",
            "orvanta": study._orvanta.__version__}
    record = {**made, **run}
    (out / "run.json").write_text(json.dumps(record, indent=2, default=str) + "\n",
                                  encoding="utf-8")
    figures = "".join(
        f'<figure><img src="{n}.png" alt="{html.escape(c)}" width="680">'
        f'<figcaption>{html.escape(c)} (<a href="{n}.svg">SVG</a>, '
        f'<a href="{n}.png">PNG</a>)</figcaption></figure>' for n, c in pictures)
    meta = "".join(f"<tr><th>{html.escape(str(k))}</th><td>{html.escape(str(v))}</td></tr>"
                   for k, v in record.items())
    page = f"""<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>{html.escape(title)}</title>
<style>
body {{ font-family: sans-serif; max-width: 60em; margin: 2em auto; color: #222; }}
table {{ border-collapse: collapse; font-size: 0.9em; margin: 1em 0; }}
th, td {{ border: 1px solid #ccc; padding: 0.2em 0.4em; text-align: right; }}
th {{ font-weight: 600; }}
figure {{ margin: 1.5em 0; }}
.run th, .run td {{ text-align: left; }}
</style>
</head>
<body>
<h1>{html.escape(title)}</h1>
<h2>Summary per size</h2>
<div style="overflow-x: auto">{_html_table(totals)}</div>
<p>{len(table)} models; lifetime is the integer objective, proven the integer optima proven
optimal, the gap (LP &minus; IP) / LP. All results: <a href="results.csv">results.csv</a>,
this table: <a href="summary.csv">summary.csv</a>.</p>
<h2>Figures</h2>
{figures}
<h2>Run</h2>
<table class="run">{meta}</table>
</body>
</html>
"""
    index = out / "index.html"
    index.write_text(page, encoding="utf-8")
    return str(index)


def main(argv=None):
    """orvanta-report RESULTS.csv --out DIR: the report of a study's results."""
    parser = argparse.ArgumentParser(
        prog="orvanta-report",
        description="Writes DIR/index.html: the summary table per size and the figures "
                    "(PNG and SVG) of a study's results, from the CSV of orvanta-solve --csv "
                    "(with the manifests of orvanta-generate beside the models) or of "
                    "solve_series (DataFrame.to_csv).")
    parser.add_argument("results", help="the results CSV")
    parser.add_argument("--out", default="report", help="the report's folder (default: report)")
    parser.add_argument("--title", default="Sensor-network lifetime study",
                        help="the page's title")
    parser.add_argument("--version", action="version",
                        version=f"orvanta-report (Orvanta) {study._orvanta.__version__}")
    arguments = parser.parse_args(argv)
    try:
        table = read_results(arguments.results)
        page = report(table, arguments.out, arguments.title)
    except (OSError, ValueError, KeyError) as error:
        print(f"orvanta-report: {error}", file=sys.stderr)
        return 1
    print(page)
    return 0
