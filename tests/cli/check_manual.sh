#!/usr/bin/env bash
# Checks the manual page that help2man made of quillmere-cli's --help: every option is a tagged
# paragraph whose tag holds the option and its argument alone, its text on the lines after.
# Run: check_manual.sh MANUAL_PAGE.1.gz
set -u
page=$1
failed=0 options=0
tag_next=0
while IFS= read -r line; do
    if ((tag_next)); then
        tag_next=0
        # The tag without roff's font changes and escaped hyphens.
        tag=$(printf '%s' "$line" | sed -e 's/\\f[BIRP]//g' -e 's/\\,//g' -e 's/\\\///g' \
            -e 's/\\-/-/g')
        [[ $tag == -* ]] || continue
        options=$((options + 1))
        # Options, each perhaps followed by an argument in capitals, and nothing else.
        if ! [[ $tag =~ ^-[-a-z]+( [A-Z][][A-Z,.]*)?(, -[-a-z]+( [A-Z][][A-Z,.]*)?)*$ ]]; then
            failed=$((failed + 1))
            echo "FAIL: a description runs into its option: $tag"
        fi
    fi
    [[ $line == .TP ]] && tag_next=1
done < <(zcat "$page")
echo "$options options, $failed run into their text"
[ "$options" -ge 20 ] && [ "$failed" -eq 0 ]
