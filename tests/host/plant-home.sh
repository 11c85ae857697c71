#!/usr/bin/env bash
# Usage: plant-home.sh HOME_FOLDER WRITE_DAW_INSTRUMENT
# Empties HOME_FOLDER and makes it the home of a user who plays the plug-in every day: an
# instruments folder with two instruments (a VST3 host sees programs from two on), named in the settings file where it is kept now
# (XDG_CONFIG_HOME's default) and where it was kept before, and another instrument in the
# user's data folder (XDG_DATA_HOME's default).
set -euo pipefail
home=$1 writer=$2

rm -rf "$home"
"$writer" "$home/Instruments" good "Planted"
"$writer" "$home/Instruments" good "Planted Too"
"$writer" "$home/.local/share/Qarsten Instrument Sounds/Demo - Velmora/Instruments" good "Planted In Data"

# JUCE's properties files read this XML form as well as their binary one.
for folder in "$home/.config/Nelvaro Sampler Player" "$home/Nelvaro Sampler Player"; do
  mkdir -p "$folder"
  cat >"$folder/pluginsettings.dat" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="1363694146.instruments" val="$home/Instruments"/>
</PROPERTIES>
XML
done
