#!/usr/bin/env bash
# Remakes drawing.wmf and drawing.emf from drawing.svg with LibreOffice
# (Debian package libreoffice-draw-nogui): an independent metafile writer.
# The tests expect the colours drawing.svg gives its shapes.
set -euo pipefail
cd "$(dirname "$0")"
soffice --headless --convert-to wmf drawing.svg
soffice --headless --convert-to emf drawing.svg
