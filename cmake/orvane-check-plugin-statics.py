#!/usr/bin/env python3
"""orvane-check-plugin-statics.py [--nm NM] [--readelf READELF] [--cxxfilt CXXFILT] --plugins LIB... --libraries LIB...

Fails, naming each static and the libraries that hold it, when a plug-in defines a static of a
template or an inline function (or its guard variable) that another of the libraries defines too,
unless it is one of the kinds listed in ALLOWED. The plug-ins are compiled without unique symbols
(orvane_plugin_statics, cmake/ORVANEPlugins.cmake) and bind their own data, so each keeps its own
copy of such a static: sound for constants, literals and caches, wrong for state that two
libraries must share (a registry, a counter), whose copies would drift apart.
"""
import argparse
import re
import subprocess
import sys

# the statics that may be held twice, on their demangled names, each with its reason
ALLOWED = [
    # the constants of the image and filter templates
    (r"::(Output|Input)?ImageDimension$|::IsVectorImage$|::k[A-Z]\w*$", "a class constant"),
    (r"::qstring_literal$", "the text of a QStringLiteral"),
    (r"::qt_metatype_id\(\)::metatype_id$", "a type's id, registered with Qt by name"),
    # Qt registers a list's converter once, through whichever copy comes first
    (r"^(guard variable for )?QtPrivate::ValueTypeIsMetaType<.*>::registerConverter\(int\)::f$",
     "Qt's converter of a list type"),
    (r"::GetGdalReadImageFileName\(.*\)::candidates$", "the reader's constant list of names"),
    (r"^std::", "a constant of the standard library"),
]

# data symbols in nm's letters; vtables, type information and the linker's own symbols are not
# statics
DATA_TYPES = set("BDGRSVu")
NOT_STATICS = re.compile(r"^(_ZT[VISTC]|_end$|_edata$|__bss_start$)")


def data_symbols(nm, library):
    out = subprocess.run([nm, "-D", "--defined-only", library], check=True, capture_output=True,
                         text=True).stdout
    names = set()
    for line in out.splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[1] in DATA_TYPES and not NOT_STATICS.match(fields[2]):
            names.add(fields[2].split("@")[0])
    return names


def local_copies(readelf, plugin):
    """The data a plug-in holds but does not export (cmake/orvane-plugin-symbols.map): the objects
    of its full symbol table that the linker made local, which follow its own file entry, the
    one without a name; the units' own locals come under their files."""
    out = subprocess.run([readelf, "-sW", plugin], check=True, capture_output=True, text=True).stdout
    names = set()
    in_full_table = made_local = False
    for line in out.splitlines():
        if line.startswith("Symbol table"):
            in_full_table = "'.symtab'" in line
            continue
        fields = line.split()
        if not in_full_table or len(fields) < 7 or fields[4] != "LOCAL":
            continue
        if fields[3] == "FILE":
            made_local = len(fields) == 7
        elif made_local and fields[3] == "OBJECT" and len(fields) == 8 and fields[7].startswith("_Z") \
                and not NOT_STATICS.match(fields[7]):
            names.add(fields[7])
    return names


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--nm", default="nm")
    parser.add_argument("--readelf", default="readelf")
    parser.add_argument("--cxxfilt", default="c++filt")
    parser.add_argument("--plugins", nargs="+", required=True)
    parser.add_argument("--libraries", nargs="*", default=[])
    args = parser.parse_args()

    holders = {}
    for library in args.plugins + args.libraries:
        names = data_symbols(args.nm, library)
        if library in args.plugins:
            names |= local_copies(args.readelf, library)
        for name in names:
            holders.setdefault(name, []).append(library.rsplit("/", 1)[-1])
    plugins = {p.rsplit("/", 1)[-1] for p in args.plugins}
    duplicated = sorted(name for name, libs in holders.items()
                        if len(libs) > 1 and plugins.intersection(libs))
    demangled = subprocess.run([args.cxxfilt], input="\n".join(duplicated), check=True,
                               capture_output=True, text=True).stdout.splitlines()

    offences = []
    allowed = 0
    for name, readable in zip(duplicated, demangled):
        if any(re.search(pattern, readable) for pattern, _ in ALLOWED):
            allowed += 1
            continue
        offences.append(f"{readable} ({name}) is held by {', '.join(sorted(holders[name]))}")
    if offences:
        print("\n".join(offences))
        print("Statics that plug-ins hold a copy of beside another library (listed above): "
              "make them unique, or allow the kind in cmake/orvane-check-plugin-statics.py",
              file=sys.stderr)
        return 1
    print(f"{len(args.plugins)} plug-ins checked: {allowed} statics held twice, all of allowed kinds")
    return 0


if __name__ == "__main__":
    sys.exit(main())
