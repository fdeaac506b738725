#!/usr/bin/env python3
"""Writes the end-to-end cases of atmcheck: one folder per case with root.dat, the table and
expected/stdout and expected/status.  The expected texts are the checker's report and error
lines as the program defines them, written out here literally.  Run once from this folder;
the folders are committed."""
import os
import shutil

HERE = os.path.dirname(os.path.abspath(__file__))


def report(rows, columns):
    return ("*** Atmospheric boundary conditions ***\n"
            "Data file format check:\n"
            "\n"
            "data matrix dimensions:\n"
            f"\t{rows} lines\n"
            f"\t{columns} columns\n"
            "\n"
            "*** file format is ok ***\n")


def error(message):
    return "\nExecution error :\n\t" + message + "\n"


def values(row, count=14):
    """Values of one data line: the day, then air temperature, gas pressure, humidity, ... as
    plain decimals."""
    out = [str(row)]
    for j in range(1, count):
        out.append(f"{(row * 0.37 + j * 1.3) % 40:.2f}")
    return out


def blank_line(vals, style=0):
    """Blank-separated line; the style varies the blanks between, before and after values."""
    if style == 0:
        return " ".join(vals)
    if style == 1:
        return "   ".join(vals)
    if style == 2:
        return "  " + " ".join(vals)
    if style == 3:
        return " ".join(vals) + "   "
    return " " + "  ".join(vals) + " "


def tab_line(vals, style=0):
    if style == 0:
        return "\t".join(vals)
    if style == 1:
        return "\t".join(vals) + "\t"
    return "\t".join(" " + v + " " for v in vals)


def lines_text(lines, end="\n", last_end=True):
    text = end.join(lines)
    return text + end if last_end else text


def case(name, table, stdout, status, root="demo", table_name=None):
    folder = os.path.join(HERE, name)
    if os.path.exists(folder):
        shutil.rmtree(folder)
    os.makedirs(os.path.join(folder, "expected"))
    if root is not None:
        with open(os.path.join(folder, "root.dat"), "w", newline="") as f:
            f.write(root)
    if table is not None:
        with open(os.path.join(folder, table_name or "demo_atm.dat"), "w", newline="") as f:
            f.write(table)
    with open(os.path.join(folder, "expected", "stdout"), "w", newline="") as f:
        f.write(stdout)
    with open(os.path.join(folder, "expected", "status"), "w", newline="") as f:
        f.write(f"{status}\n")
    return folder


def blank_table(rows, first="{rows} 14", count=None, first_data=None):
    count = rows if count is None else count
    lines = [first.format(rows=rows)]
    for i in range(1, count + 1):
        lines.append(blank_line(values(i), i % 5))
    if first_data is not None and count >= 1:
        lines[1] = first_data
    return lines


ok = 0
failed = 1

# The checker writes no file: after the run the work folder holds the inputs and the captured
# output only (the harness checks this when expected/no_new_files exists).
def no_file_written(folder):
    open(os.path.join(folder, "expected", "no_new_files"), "w").close()

# Blank separators, single or repeated, with and without blanks at the start or end.
no_file_written(case("blank_sep_365_rows", lines_text(blank_table(365)), report(365, 14), ok))
# TAB separators, some lines with one TAB at the end, blanks inside the fields.
case("tab_sep_365_rows",
     lines_text(["365\t14"] + [tab_line(values(i), i % 3) for i in range(1, 366)]),
     report(365, 14), ok)
# CR LF line ends.
case("crlf_line_ends", lines_text(blank_table(8), end="\r\n"), report(8, 14), ok)
# The last line has no line feed: read and tested like the others.
case("last_line_no_lf", lines_text(blank_table(8), last_end=False), report(8, 14), ok)
t = blank_table(8)
t[8] = " ".join(values(8, 13))
case("last_line_no_lf_13_values", lines_text(t, last_end=False),
     error("bad format, line 8"), failed)

# The separator of the first line holds for every data line.
case("tab_first_line_blank_data", lines_text(blank_table(365, first="{rows}\t14")),
     error("bad format, line 1"), failed)
case("blank_first_line_tab_data",
     lines_text(["365 14"] + [tab_line(values(i)) for i in range(1, 366)]),
     error("bad format, line 1"), failed)

# Dimensions.
for name, first, message in [
        ("dims_365_16", "365 16", "dimension 2 is incorrect "),
        ("dims_zero_rows", "0 14", "dimensions should be positive integers"),
        ("dims_negative_rows", "-5 14", "dimensions should be positive integers"),
        ("dims_zero_columns", "365 0", "dimensions should be positive integers"),
        ("dims_words", "rows columns", "dimensions should be positive integers"),
        ("dims_decimal_rows", "24.5 14", "dimensions should be positive integers"),
        ("dims_one_value", "365", "error reading dimensions"),
        ("dims_three_values", "365 14 0", "error reading dimensions"),
        ("tab_double_tab_first_line", "365\t\t14", "error reading dimensions")]:
    case(name, lines_text(blank_table(365, first=first)), error(message), failed)

# Number of data lines.
t = blank_table(365, count=366)
t[366] = "1 2 3"  # the line past the count is not tested
t += ["", "junk", "1 2"]
case("rows_366_of_365", lines_text(t), error("bad number of lines: found 366"), failed)
t = blank_table(365, count=364) + ["", blank_line(values(365))]
case("rows_364_then_empty", lines_text(t), error("bad number of lines: found 364"), failed)
case("first_line_only", "365 14\n", error("bad number of lines: found 0"), failed)

# A data line with a field count other than 14.
t = blank_table(10)
t[4] = " ".join(values(4, 13))
no_file_written(case("line4_13_values", lines_text(t), error("bad format, line 4"), failed))
# Empty fields of TAB-separated lines count.
t = ["8\t14"] + [tab_line(values(i)) for i in range(1, 9)]
vals = values(3)
t[3] = "\t".join(vals[:5]) + "\t\t" + "\t".join(vals[5:])
case("tab_double_tab_in_data", lines_text(t), error("bad format, line 3"), failed)
t = ["8\t14"] + [tab_line(values(i)) for i in range(1, 9)]
t[2] = "\t" + tab_line(values(2))
case("tab_leading_tab_in_data", lines_text(t), error("bad format, line 2"), failed)

# A nonzero integer in the first data line asks for at least 8 data lines.
zeros = ["0"] * 14
case("interp_7_rows_value_1",
     lines_text(blank_table(7, first="{rows} 14 ", first_data=" ".join(["1"] + zeros[1:]))),
     error("no data available for interpolation"), failed)
case("interp_first_line_ends_at_14",
     lines_text(blank_table(7, first="{rows} 14", first_data=" ".join(["1"] + zeros[1:]))),
     error("no data available for interpolation"), failed)
case("interp_8_rows_value_1",
     lines_text(blank_table(8, first_data=" ".join(["1"] + zeros[1:]))), report(8, 14), ok)
case("interp_7_rows_zeros", lines_text(blank_table(7, first_data=" ".join(zeros))),
     report(7, 14), ok)
case("interp_7_rows_later_nonzero",
     lines_text(blank_table(7, first_data=" ".join(["0", "0", "3"] + zeros[3:]))),
     error("no data available for interpolation"), failed)
case("interp_7_rows_half_then_1",
     lines_text(blank_table(7, first_data=" ".join(["0.5", "1"] + ["2.5"] * 12))),
     report(7, 14), ok)

# Root file and table names.
case("empty_root_dat", lines_text(blank_table(8)), error("could not open _atm.dat"), failed,
     root="")
case("quoted_root_name", lines_text(blank_table(8)), error('could not open "demo"_atm.dat'),
     failed, root='"demo"\n')
case("root_name_first_word", lines_text(blank_table(8)), report(8, 14), ok,
     root="  demo other words\n")
case("no_root_dat", lines_text(blank_table(8)), error("could not open root.dat"), failed,
     root=None)
case("missing_table", lines_text(blank_table(8)), error("could not open demo_atm.dat"), failed,
     table_name="other_atm.dat")
folder = case("table_is_directory", None, error("could not open demo_atm.dat"), failed)
os.makedirs(os.path.join(folder, "demo_atm.dat"))
with open(os.path.join(folder, "demo_atm.dat", "demo_atm.dat"), "w") as f:
    f.write(lines_text(blank_table(8)))

# Empty first line.
case("empty_table", "", error("First line is empty"), failed)
case("empty_first_line", lines_text([""] + blank_table(8)), error("First line is empty"), failed)
