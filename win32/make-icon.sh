#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes pulmetra.ico, the Windows program's icon, from the bitmap icons that
# data/icons/render-bitmaps.sh renders: 48 x 48 and 32 x 32 with a palette
# of 256 colours each. Needs ImageMagick; -strip keeps the file free of time
# stamps, so an unchanged picture gives an unchanged file.
set -eu
cd "$(dirname "$0")"
convert ../data/icons/48x48/pulmetra.png ../data/icons/32x32/pulmetra.png \
    -strip -colors 256 ico:pulmetra.ico
