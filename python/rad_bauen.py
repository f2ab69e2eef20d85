"""Writes the wheel of the package `phasenhof` without network or build backend.

    python3 rad_bauen.py <package folder> <output folder> <version>

The wheel holds the package's .py files, METADATA, WHEEL and a RECORD with sha256 hashes, so pip installs
it offline. Entries carry a fixed date: the same sources give the same bytes.
"""

import base64
import hashlib
import os
import sys
import zipfile

DATUM = (1980, 1, 1, 0, 0, 0)


def eintrag(zip_datei, name, daten, record):
    info = zipfile.ZipInfo(name, date_time=DATUM)
    info.external_attr = 0o644 << 16
    info.compress_type = zipfile.ZIP_DEFLATED
    zip_datei.writestr(info, daten)
    if record is not None:
        digest = base64.urlsafe_b64encode(hashlib.sha256(daten).digest()).rstrip(b"=").decode("ascii")
        record.append("%s,sha256=%s,%d" % (name, digest, len(daten)))


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: rad_bauen.py PACKAGE_FOLDER OUTPUT_FOLDER VERSION")
    paket, ziel, version = sys.argv[1:]
    name = os.path.basename(os.path.normpath(paket))
    info_ordner = "%s-%s.dist-info" % (name, version)
    metadata = (
        "Metadata-Version: 2.1\n"
        "Name: %s\n"
        "Version: %s\n"
        "Summary: Phasenhof aus Python: rechnet Programme mit dem Befehl phasenhof\n"
        "Requires-Python: >=3.8\n"
        "Requires-Dist: numpy\n" % (name, version))
    wheel = (
        "Wheel-Version: 1.0\n"
        "Generator: phasenhof rad_bauen.py\n"
        "Root-Is-Purelib: true\n"
        "Tag: py3-none-any\n")
    os.makedirs(ziel, exist_ok=True)
    datei = os.path.join(ziel, "%s-%s-py3-none-any.whl" % (name, version))
    vorlaeufig = datei + ".neu"
    record = []
    with zipfile.ZipFile(vorlaeufig, "w") as rad:
        for datei_name in sorted(os.listdir(paket)):
            if not datei_name.endswith(".py"):
                continue
            with open(os.path.join(paket, datei_name), "rb") as quelle:
                eintrag(rad, "%s/%s" % (name, datei_name), quelle.read(), record)
        eintrag(rad, info_ordner + "/METADATA", metadata.encode("utf-8"), record)
        eintrag(rad, info_ordner + "/WHEEL", wheel.encode("utf-8"), record)
        eintrag(rad, info_ordner + "/top_level.txt", (name + "\n").encode("utf-8"), record)
        record.append(info_ordner + "/RECORD,,")
        eintrag(rad, info_ordner + "/RECORD", ("\n".join(record) + "\n").encode("utf-8"), None)
    os.replace(vorlaeufig, datei)


if __name__ == "__main__":
    main()
