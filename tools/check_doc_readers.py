"""Checks the Python of docs/OUTPUT.md ("Reading the files with a script") on files the program
wrote.  The section holds two python blocks: the functions, then an example that uses them.

    python3 check_doc_readers.py OUTPUT.md RESULTS.post.res [HISTORY]

takes the functions and reads with them a GiD results file and, when given, a time-history
table.  The results file is read a second time line by line, independently of the reader: every
"Result" line opens a block (its name the text between the double quotes, or its second
word), every row that starts with a whole number is a node or element of it, and every value
of every row of the file must be in the reader's blocks.  A history table's rows are its lines
that start with a number after the line "time".

    python3 check_doc_readers.py --example OUTPUT.md RUN-FOLDER

runs the functions and the example, as printed, one after the other as one script in the folder
of a run of the problem the example names, as a user who copied both would.  The example fails
when it stops with an error, prints nothing, or prints an empty list or dictionary (a block
name or file that is not there reads as nothing).

Exits 1 with the differences or the failure, 0 when the readers agree with the files and the
example runs.  Uses no package beyond the standard library.
"""
import re
import subprocess
import sys


def section_code(path):
    """The python blocks of the section "Reading the files with a script", as printed."""
    text = open(path, encoding="utf-8").read()
    section = text.split("\n## Reading the files with a script\n", 1)[1].split("\n## ", 1)[0]
    return re.findall(r"```python\n(.*?)```", section, re.S)


def doc_readers(path):
    names = {}
    exec(compile(section_code(path)[0], path + " (the readers)", "exec"), names)
    return names


def run_example(path, folder):
    """The functions and the example of the section, run as one script in the run's folder."""
    code = section_code(path)
    if len(code) < 2:
        print(f"{path}: the section holds {len(code)} python block(s), not the functions and an example")
        return 1
    run = subprocess.run([sys.executable, "-c", code[0] + "\n" + code[1]], cwd=folder,
                         capture_output=True, text=True)
    print(run.stdout, end="")
    print(run.stderr, end="", file=sys.stderr)
    if run.returncode != 0:
        print(f"{path}: the example stopped with exit status {run.returncode} in {folder}")
        return 1
    empty = [line for line in run.stdout.splitlines() if re.search(r"[\[{]\s*[\]}]", line)]
    if not run.stdout.strip() or empty:
        print(f"{path}: the example read nothing in {folder}: {empty or 'no output'}")
        return 1
    return 0


def fortran_number(text):
    # E edits with a three-digit exponent drop the E: 0.150000-119.
    m = re.fullmatch(r"([-+]?[0-9]*\.?[0-9]*)(?:[eE]?([-+][0-9]+))?", text)
    if not m or not m.group(1).strip("+-."):
        raise ValueError(text)
    return float(m.group(1) + "e" + (m.group(2) or "0"))


def results_of_file(path):
    """{(name, time): {number: [values]}} and the count of Result lines, line by line."""
    blocks, count, key, last = {}, 0, None, None
    for line in open(path):
        stripped = line.strip()
        if stripped.startswith("Result "):
            count += 1
            rest = stripped[len("Result "):].lstrip()
            if rest.startswith('"'):
                name, rest = rest[1:].split('"', 1)
            else:
                name, rest = rest.split(None, 1)
            key = (name, fortran_number(rest.split()[1]))
            blocks[key] = {}
        elif stripped == "End Values":
            key = None
        elif key is not None and stripped and stripped != "Values":
            words = stripped.split()
            if re.fullmatch(r"[0-9]+", words[0]):
                last = int(words[0])
                blocks[key][last] = [fortran_number(w) for w in words[1:]]
            else:
                blocks[key][last] += [fortran_number(w) for w in words]
    return blocks, count


def close(a, b):
    return abs(a - b) <= 1e-12 * max(abs(a), abs(b))


def main(argv):
    if argv[1] == "--example":
        return run_example(argv[2], argv[3])
    readers = doc_readers(argv[1])
    faults = []
    got = readers["read_post_res"](argv[2])
    want, count = results_of_file(argv[2])
    if count == 0 or len(want) != count:
        faults.append(f"{argv[2]}: {count} Result lines, {len(want)} distinct blocks")
    if set(got) != set(want):
        faults.append(f"{argv[2]}: blocks {sorted(set(want) ^ set(got))[:5]} differ")
    for key in set(got) & set(want):
        if set(got[key]) != set(want[key]) or any(
                len(got[key][n]) != len(want[key][n]) or
                not all(close(x, y) for x, y in zip(got[key][n], want[key][n])) for n in want[key]):
            faults.append(f"{argv[2]}: block {key} differs")
    quoted = [name for name, _ in got if " " in name]
    print(f"{argv[2]}: {len(got)} blocks, {len(quoted)} of them with quoted names of blanks")
    if len(argv) > 3:
        nodes, rows = readers["read_history"](argv[3])
        lines = open(argv[3]).read().splitlines()
        at = next(i for i, l in enumerate(lines) if l.split()[:1] == ["time"])
        want_rows = []
        for l in lines[at + 1:]:
            try:
                want_rows.append([fortran_number(w) for w in l.split()])
            except ValueError:
                continue  # the dashed line under twenty numbers
        want_rows = [r for r in want_rows if r]
        want_nodes = [int(w) for w in lines[at].split()[1:]]
        if nodes != want_nodes or len(rows) != len(want_rows) or any(
                not all(close(x, y) for x, y in zip(r, w)) or len(r) != len(w)
                for r, w in zip(rows, want_rows)):
            faults.append(f"{argv[3]}: history read as {nodes}, {len(rows)} rows; "
                          f"the file has {want_nodes}, {len(want_rows)} rows")
        print(f"{argv[3]}: {len(rows)} rows at {nodes}")
    for f in faults:
        print(f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
