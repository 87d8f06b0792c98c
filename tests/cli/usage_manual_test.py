"""The usage text of `tabtransform-cli --help` and the manual page tabtransform-cli(1) say the
same: the same options, and the same exit codes for the same cases.

Usage: usage_manual_test.py PATH-TO-tabtransform-cli PATH-TO-tabtransform-cli.1.in

- every option of --help is an entry of the manual's OPTIONS, and every entry there is an option
  of --help;
- every option of `fit --help` is named in the manual's KEYS FROM COMMON POINTS, and every option
  of the manual's `fit` synopsis is one of `fit --help`;
- the exit codes of --help are those of the manual's EXIT STATUS, and every option --help names
  under a code (--plot, --undo, ...) is named by the manual under the same code.
"""

import re
import subprocess
import sys

CLI, MANUAL = sys.argv[1], sys.argv[2]
failures = []

# An option word: "--" alone, "-h", "--dry-run"; not the '-' inside "two-point" or "X,-Y".
OPTION = re.compile(r"(?<![\w-])(--?[a-z][a-z-]*[a-z]|--?[a-z]|--)(?![\w-])")


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def usage(*args):
    done = subprocess.run([CLI, *args, "--help"], capture_output=True, text=True)
    check(done.returncode == 0, f"{' '.join(args)} --help: exit {done.returncode}")
    return done.stdout


def listed_options(text):
    """The options of a usage text's option table: lines that begin with two blanks and '-';
    the option column ends at the first run of two blanks."""
    options = set()
    for line in text.splitlines():
        if re.match(r"  -", line):
            options.update(OPTION.findall(re.split(r" {2,}", line.strip())[0]))
    return options


def exit_entries(text):
    """{code: its text} from the usage text's "Exit status:" list, where each code begins a line
    after two blanks and its text goes on over the lines indented further."""
    entries, code = {}, None
    block = text.split("Exit status:", 1)
    check(len(block) == 2, "--help has an 'Exit status:' list")
    for line in block[-1].splitlines():
        match = re.match(r"  (\d+)  (.*)", line)
        if match:
            code = int(match.group(1))
            entries[code] = match.group(2)
        elif code is not None and line.startswith("     "):
            entries[code] += " " + line.strip()
        else:
            code = None
    return entries


def manual_sections(path):
    """{section name: its lines} of the manual, with roff's escapes of '-' and fonts removed."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    text = text.replace("\\-", "-").replace("\\&", "")
    text = re.sub(r"\\f[BIRP]", "", text)
    sections, name = {}, None
    for line in text.splitlines():
        if line.startswith(".SH "):
            name = line[4:].strip().strip('"')
            sections[name] = []
        elif name is not None:
            sections[name].append(line)
    return sections


def words(line):
    """The words of a roff line: a request's arguments without their quotes."""
    if line.startswith("."):
        line = line.split(None, 1)[1] if " " in line else ""
    return line.replace('"', "")


def tagged_entries(lines):
    """[(tag, body)] of the .TP entries of a section: the tag is the line after .TP, the body
    runs to the next .TP, .PP or .IP paragraph."""
    entries = []
    i = 0
    while i < len(lines):
        if lines[i] == ".TP" and i + 1 < len(lines):
            tag = words(lines[i + 1])
            body = []
            i += 2
            while i < len(lines) and lines[i] not in (".TP", ".PP", ".IP") \
                    and not lines[i].startswith(".IP "):
                body.append(words(lines[i]))
                i += 1
            entries.append((tag, " ".join(body)))
        else:
            i += 1
    return entries


sections = manual_sections(MANUAL)
for name in ("SYNOPSIS", "OPTIONS", "EXIT STATUS", "KEYS FROM COMMON POINTS"):
    check(name in sections, f"the manual has a section {name}")
if failures:
    sys.exit(1)

# The options.
help_options = listed_options(usage())
check({"--from-station", "--undo", "--help"} <= help_options,
      f"the options of --help are read: {sorted(help_options)}")
manual_options = set()
for tag, _ in tagged_entries(sections["OPTIONS"]):
    manual_options.update(OPTION.findall(tag))
for option in sorted(help_options - manual_options):
    check(False, f"{option} is in --help but has no entry in the manual's OPTIONS")
for option in sorted(manual_options - help_options):
    check(False, f"{option} has an entry in the manual's OPTIONS but is not in --help")

# The options of `fit`.
fit_options = listed_options(usage("fit"))
check({"--model", "--json"} <= fit_options, f"the options of fit --help: {sorted(fit_options)}")
fit_text = " ".join(words(line) for line in sections["KEYS FROM COMMON POINTS"])
for option in sorted(fit_options - set(OPTION.findall(fit_text))):
    check(False, f"{option} is in fit --help but not in the manual's KEYS FROM COMMON POINTS")
synopsis = " ".join(words(line) for line in sections["SYNOPSIS"])
fit_synopsis = synopsis.split("tabtransform-cli fit", 1)
check(len(fit_synopsis) == 2, "the manual's SYNOPSIS shows tabtransform-cli fit")
for option in sorted(set(OPTION.findall(fit_synopsis[-1].split("tabtransform-cli")[0]))
                     - fit_options):
    check(False, f"{option} is in the manual's fit synopsis but not in fit --help")

# The exit codes.
help_codes = exit_entries(usage())
manual_codes = {}
for tag, body in tagged_entries(sections["EXIT STATUS"]):
    check(tag.isdigit(), f"an EXIT STATUS entry is a code, not {tag!r}")
    if tag.isdigit():
        manual_codes[int(tag)] = body
check(sorted(help_codes) == sorted(manual_codes),
      f"exit codes: --help {sorted(help_codes)}, manual {sorted(manual_codes)}")
for code in sorted(set(help_codes) & set(manual_codes)):
    named = set(OPTION.findall(help_codes[code])) - set(OPTION.findall(manual_codes[code]))
    for option in sorted(named):
        check(False, f"--help names {option} under exit code {code}; the manual does not")

if failures:
    sys.exit(1)
print(f"{len(help_options)} options, {len(fit_options)} of fit, exit codes {sorted(help_codes)}:"
      " --help and the manual agree")
