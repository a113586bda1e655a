#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the bitmap icons from the scalable one, reduced to a 256-colour
# palette. Needs rsvg-convert (librsvg2-bin) and ImageMagick; -strip keeps
# the files free of time stamps, so an unchanged picture gives unchanged files.
set -eu
cd "$(dirname "$0")"
for size in 32 48; do
    rsvg-convert -w "$size" -h "$size" pulmetra.svg |
        convert - -strip -colors 256 "PNG8:${size}x${size}/pulmetra.png"
done
