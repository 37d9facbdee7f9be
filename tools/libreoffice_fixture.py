#!/usr/bin/env python3
"""Evaluates a list of formulas in a headless LibreOffice Calc and writes the reference fixture
of the formula engine (formula, kind of result, result) as tab-separated lines.

Usage: /usr/bin/python3 tools/libreoffice_fixture.py [formulas.txt] [fixture.tsv]

Needs LibreOffice with its Python bridge (Debian: libreoffice-calc-nogui python3-uno), which is
installed only where the fixture is regenerated: the tests read the committed fixture. The sheet
data set up here must match the data the fixture test gives its context (FixtureTest.cpp).
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import uno
from com.sun.star.beans import PropertyValue

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
DEFAULT_IN = os.path.join(ROOT, "formula", "tests", "fixture", "formulas.txt")
DEFAULT_OUT = os.path.join(ROOT, "formula", "tests", "fixture", "libreoffice.tsv")

# Sheet data: (sheet, cell, value). Strings starting with '=' are formulas; bool is TRUE/FALSE.
DATA = [
    ("Sheet1", "A1", 1), ("Sheet1", "A2", 2), ("Sheet1", "A3", 3), ("Sheet1", "A4", 4), ("Sheet1", "A5", 5),
    ("Sheet1", "B1", 10), ("Sheet1", "B2", "20"), ("Sheet1", "B3", True), ("Sheet1", "B5", -5),
    ("Sheet1", "C1", "apple"), ("Sheet1", "C2", "Banana"), ("Sheet1", "C3", "cherry"),
    ("Sheet1", "C4", "date"), ("Sheet1", "C5", "elder"),
    ("Sheet1", "D1", 1.5), ("Sheet1", "D2", 2.5), ("Sheet1", "D3", "=1/0"), ("Sheet1", "D4", 4.5), ("Sheet1", "D5", 0),
    ("Sheet1", "E1", 100), ("Sheet1", "E2", 200), ("Sheet1", "E3", 300),
    ("Sheet1", "F1", "x"), ("Sheet1", "F2", "y"), ("Sheet1", "F3", "z"),
    ("My sheet", "A1", 7), ("My sheet", "B1", 3), ("My sheet", "A2", 1), ("My sheet", "B2", "hi"),
]
FORMULA_COLUMN = 10  # column K, clear of the data

# Calc's error codes for the standard error values; any other code is Calc refusing the formula.
ERRORS = {521: "#NULL!", 532: "#DIV/0!", 519: "#VALUE!", 524: "#REF!", 525: "#NAME?",
          503: "#NUM!", 32767: "#N/A"}

LOGICAL = 1024  # com.sun.star.util.NumberFormat.LOGICAL


def to_calc_syntax(formula):
    """English spreadsheet syntax to Calc's API syntax: ';' separates arguments, arrays use ';'
    between columns and '|' between rows, and Sheet!A1 is written $Sheet.A1."""
    out, i, depth = [], 0, 0
    while i < len(formula):
        c = formula[i]
        if c == '"':
            j = i + 1
            while j < len(formula):
                if formula[j] == '"':
                    if j + 1 < len(formula) and formula[j + 1] == '"':
                        j += 2
                        continue
                    break
                j += 1
            out.append(formula[i:j + 1])
            i = j + 1
            continue
        if c == "'":
            j = formula.index("'!", i + 1) if "'!" in formula[i + 1:] else len(formula)
            out.append("$" + formula[i:j + 1] + ".")
            i = j + 2
            continue
        m = re.match(r"[A-Za-z_][A-Za-z0-9_]*!", formula[i:])
        if m and (i == 0 or not re.match(r"[A-Za-z0-9_.]", formula[i - 1])):
            out.append("$" + m.group(0)[:-1] + ".")
            i += len(m.group(0))
            continue
        if c == "{":
            depth += 1
        elif c == "}":
            depth -= 1
        elif c == ",":
            c = ";"
        elif c == ";" and depth > 0:
            c = "|"
        out.append(c)
        i += 1
    return "".join(out)


def escape(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")


def connect(port, profile):
    proc = subprocess.Popen(
        ["soffice", "--headless", "--invisible", "--norestore", "--nologo",
         "-env:UserInstallation=file://" + profile,
         "--accept=socket,host=localhost,port=%d;urp;" % port],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    for _ in range(120):
        try:
            ctx = resolver.resolve("uno:socket,host=localhost,port=%d;urp;StarOffice.ComponentContext" % port)
            return proc, ctx
        except Exception:
            time.sleep(0.5)
    proc.kill()
    raise SystemExit("LibreOffice did not start")


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_IN
    dst = sys.argv[2] if len(sys.argv) > 2 else DEFAULT_OUT
    formulas = [l.rstrip("\n") for l in open(src, encoding="utf-8")
                if l.strip() and not l.startswith("#")]
    profile = tempfile.mkdtemp(prefix="lo-fixture-")
    proc, ctx = connect(2202, profile)
    try:
        desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
        hidden = PropertyValue()
        hidden.Name, hidden.Value = "Hidden", True
        doc = desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, (hidden,))
        # Compare text as the spreadsheet we follow does: without regard to case.
        doc.IgnoreCase = True
        sheets = doc.Sheets
        sheets.getByIndex(0).Name = "Sheet1"
        sheets.insertNewByName("My sheet", 1)
        for sheet_name, addr, value in DATA:
            cell = sheets.getByName(sheet_name).getCellRangeByName(addr)
            if isinstance(value, bool):
                cell.setFormula("=TRUE()" if value else "=FALSE()")
            elif isinstance(value, str) and value.startswith("="):
                cell.setFormula(value)
            elif isinstance(value, str):
                cell.setString(value)
            else:
                cell.setValue(value)
        sheet = sheets.getByName("Sheet1")
        for row, f in enumerate(formulas):
            sheet.getCellByPosition(FORMULA_COLUMN, row).setFormula(to_calc_syntax(f))
        doc.calculateAll()
        formats = doc.NumberFormats
        lines = []
        for row, f in enumerate(formulas):
            cell = sheet.getCellByPosition(FORMULA_COLUMN, row)
            err = cell.getError()
            if err:
                kind, value = ("error", ERRORS[err]) if err in ERRORS else ("calc-error", "Err:%d" % err)
            elif cell.FormulaResultType2 == 2:
                kind, value = "text", escape(cell.getString())
            elif formats.getByKey(cell.NumberFormat).Type & LOGICAL:
                kind, value = "boolean", "TRUE" if cell.getValue() else "FALSE"
            else:
                kind, value = "number", repr(cell.getValue())
            lines.append("%s\t%s\t%s\n" % (f, kind, value))
        doc.close(True)
    finally:
        try:
            desktop.terminate()
        except Exception:
            pass
        try:
            proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            proc.kill()
        shutil.rmtree(profile, ignore_errors=True)
    with open(dst + ".tmp", "w", encoding="utf-8") as out:
        out.write("# formula\tkind\tresult, computed by LibreOffice Calc (tools/libreoffice_fixture.py)\n")
        out.writelines(lines)
    os.replace(dst + ".tmp", dst)
    print("%d formulas written to %s" % (len(lines), dst))


if __name__ == "__main__":
    main()
