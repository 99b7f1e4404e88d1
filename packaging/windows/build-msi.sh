#!/bin/sh
# build-msi.sh WXS STAGE ICON VERSION OUTPUT
# Makes the Windows Installer package OUTPUT from the WiX source WXS with
# wixl: every file below the folder STAGE becomes a component of its own
# (its identity taken from its place, so that releases agree on it), then
# msibuild adds what wixl cannot write:
# - the user's PATH gets the installation folder (the Environment table);
# - a release with the same first three version numbers replaces the
#   installed one instead of landing beside it.
set -eu
wxs=$1 stage=$2 icon=$3 version=$4 output=$5
upgrade_code=$(sed -n 's/.*UpgradeCode="\([^"]*\)".*/\1/p' "$wxs")

work=$(mktemp -d "$output.XXXXXX")
trap 'rm -rf "$work"' EXIT

xml_text() { printf '%s' "$1" | sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' -e 's/"/\&quot;/g'; }

# The folder tree as Directory, Component and File elements (files.wxi),
# and a reference to each component for the feature (components.wxi).
n=0
list_folder() {  # folder, depth
  for path in "$1"/*; do
    [ -e "$path" ] || continue
    name=$(xml_text "$(basename "$path")")
    n=$((n + 1))
    if [ -d "$path" ]; then
      echo "<Directory Id=\"d$n\" Name=\"$name\">" >>"$work/files.wxi"
      list_folder "$path"
      echo "</Directory>" >>"$work/files.wxi"
    else
      rel=$(realpath --relative-to="$work" "$path")
      cat >>"$work/files.wxi" <<XML
<Component Id="c$n" Guid="*"><File Id="f$n" Name="$name" Source="$(xml_text "$rel")" KeyPath="yes"/></Component>
XML
      echo "<ComponentRef Id=\"c$n\"/>" >>"$work/components.wxi"
    fi
  done
}
echo "<Include>" >"$work/files.wxi"
echo "<Include>" >"$work/components.wxi"
list_folder "$stage"
echo "</Include>" >>"$work/files.wxi"
echo "</Include>" >>"$work/components.wxi"

# wixl takes file names relative to the folder it runs in.
cp "$icon" "$work/product.ico"
(cd "$work" && wixl -a x64 -D Version="$version" -D Icon=product.ico -I . -o package.msi "$wxs")

# One query a line. Upgrade attributes 513: take the older release's
# features over (1), and count the version given as older too (512), as the
# fourth number is not compared.
sed -e "s/@UPGRADE_CODE@/$upgrade_code/" -e "s/@VERSION@/$version/" <<'SQL' |
CREATE TABLE `Environment` (`Environment` CHAR(72) NOT NULL, `Name` CHAR(255) NOT NULL LOCALIZABLE, `Value` CHAR(255) LOCALIZABLE, `Component_` CHAR(72) NOT NULL PRIMARY KEY `Environment`)
INSERT INTO `Environment` (`Environment`, `Name`, `Value`, `Component_`) VALUES ('UserPath', '=-Path', '[~];[INSTALLDIR]', 'StartMenu')
INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('RemoveEnvironmentStrings', 3300)
INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('WriteEnvironmentStrings', 5200)
DELETE FROM `Upgrade` WHERE `ActionProperty` = 'WIX_UPGRADE_DETECTED'
INSERT INTO `Upgrade` (`UpgradeCode`, `VersionMax`, `Attributes`, `ActionProperty`) VALUES ('{@UPGRADE_CODE@}', '@VERSION@', 513, 'WIX_UPGRADE_DETECTED')
SQL
  while IFS= read -r query; do
    msibuild "$work/package.msi" -q "$query"
  done
mv "$work/package.msi" "$output"
