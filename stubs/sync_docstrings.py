"""Copies the runtime docstrings of the built module into the type stubs, or checks that they
agree: the text help() shows is the one source, and editors that read only the stubs show the
same words.

    PYTHONPATH=build/dev python stubs/sync_docstrings.py          # rewrite the stubs
    PYTHONPATH=build/dev python stubs/sync_docstrings.py --check  # list what differs

A stub entry takes the prose of its runtime object: a class's docstring, a function's text
after its signature line, a property's getter's. Enumerations whose docstring is only the list
of members keep the stub's own text (their runtime docstring is fixed), and so do overloaded
functions (their runtime text holds one part per overload)."""

import ast
import importlib
import sys
from pathlib import Path

STUBS = Path(__file__).resolve().parent / "tarnbeck"
SUBMODULES = ("date", "core", "rates")


def normal(text):
    """Lines stripped, empty lines at either end dropped: the words, not the indentation."""
    lines = [line.strip() for line in text.strip("\n").splitlines()]
    while lines and not lines[0]:
        lines.pop(0)
    while lines and not lines[-1]:
        lines.pop()
    return "\n".join(lines)


def function_prose(function):
    doc = getattr(function, "__doc__", None) or ""
    if "\nOverloaded function.\n" in doc:
        return None
    signature, _, prose = doc.partition("\n")
    if "(" not in signature:
        return None
    return normal(prose)


def runtime_prose(runtime):
    """The words a stub entry should carry, "" for none, or None when the stub keeps its own."""
    if isinstance(runtime, type):
        doc = runtime.__doc__ or ""
        if hasattr(runtime, "__members__"):
            prose, _, _ = doc.partition("Members:")
            return normal(prose) or None
        return normal(doc)
    if isinstance(runtime, property):
        return normal(runtime.__doc__ or "")
    return function_prose(runtime)


def stub_doc(node):
    first = node.body[0] if node.body else None
    if (isinstance(first, ast.Expr) and isinstance(first.value, ast.Constant)
            and isinstance(first.value.value, str)):
        return first
    return None


def is_overload(node):
    return any(isinstance(d, ast.Name) and d.id == "overload" for d in node.decorator_list)


def entries(tree, module):
    """(stub node, runtime object) for each class and function the stub declares."""
    for node in tree.body:
        if isinstance(node, ast.ClassDef) and hasattr(module, node.name):
            cls = getattr(module, node.name)
            yield node, cls
            for member in node.body:
                if isinstance(member, ast.FunctionDef) and not is_overload(member):
                    runtime = cls.__dict__.get(member.name)
                    if runtime is None:
                        runtime = getattr(cls, member.name, None)
                    if runtime is not None and not isinstance(runtime, property):
                        runtime = getattr(cls, member.name)
                    if runtime is not None:
                        yield member, runtime
        elif isinstance(node, ast.FunctionDef) and hasattr(module, node.name):
            yield node, getattr(module, node.name)


def quoted(prose, indent):
    lines = prose.splitlines()
    body = "\n".join([lines[0]] + [(indent + line) if line else "" for line in lines[1:]])
    return f'{indent}"""{body}"""'


def sync(path, module, check):
    source = path.read_text()
    lines = source.splitlines()
    differences = []
    edits = []  # (first line index, last line index, replacement lines), applied bottom-up
    for node, runtime in entries(ast.parse(source), module):
        wanted = runtime_prose(runtime)
        if wanted is None:
            continue
        doc = stub_doc(node)
        have = normal(doc.value.value) if doc else ""
        if have.split() == wanted.split():
            continue  # the same words, wrapped otherwise
        differences.append(f"{path.name}: {node.name}")
        indent = " " * (node.col_offset + 4)
        if doc is not None and wanted:
            edits.append((doc.lineno - 1, doc.end_lineno - 1, [quoted(wanted, indent)]))
        elif doc is not None:
            # The docstring goes; a body of nothing else becomes the header's ellipsis.
            if len(node.body) > 1:
                edits.append((doc.lineno - 1, doc.end_lineno - 1, []))
            else:
                header = lines[doc.lineno - 2].rstrip()
                edits.append((doc.lineno - 2, doc.end_lineno - 1, [header + " ..."]))
        elif wanted:
            # `def f(...) -> T: ...` on its last line: the ellipsis becomes the docstring.
            last = node.body[0].end_lineno - 1
            header = lines[last]
            if not header.rstrip().endswith(": ..."):
                differences[-1] += " (write its docstring by hand)"
                continue
            edits.append((last, last, [header.rstrip()[:-4], quoted(wanted, indent)]))
    if not check and edits:
        for first, last, replacement in sorted(edits, reverse=True):
            lines[first:last + 1] = "\n".join(replacement).splitlines()
        path.write_text("\n".join(lines) + "\n")
    return differences


def main(check):
    differences = []
    for name in SUBMODULES:
        module = importlib.import_module(f"tarnbeck.{name}")
        differences += sync(STUBS / f"{name}.pyi", module, check)
    return differences


if __name__ == "__main__":
    check = "--check" in sys.argv[1:]
    found = main(check)
    for line in found:
        print(("differs: " if check else "updated: ") + line)
    sys.exit(1 if check and found else 0)
