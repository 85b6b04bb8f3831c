#!/usr/bin/env bash
# Asks quillmere-cli's bash completion what a press of Tab offers after the typed words.
# Run: check_completion.sh QUILLMERE_CLI COMPLETION_FILE  (with FONTCONFIG_FILE naming a
# configuration that has the test font)
set -u
cli=$1
source "$2"

passed=0 failed=0
# expect "CANDIDATE|CANDIDATE..." WORD...: the last word is the one being completed.
expect() {
    local wanted=$1
    shift
    COMP_WORDS=("$cli" "$@")
    COMP_CWORD=$#
    COMPREPLY=()
    _quillmere_cli
    local got
    got=$(IFS='|'; echo "${COMPREPLY[*]}")
    if [[ $got == "$wanted" ]]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL: '$*' offered '$got', not '$wanted'"
    fi
}

expect "--font|--font-file|--format" --fo
expect "--gradient" --gr
expect 'Quillmere\ Grid' -f Quillmere
expect "Quillmere Grid" --font '"Quillmere G'
expect 'Quillmere\ Grid' -f 'Quillmere\ G'
# The Windows face names that stand for installed faces, without their "(alias)" mark.
expect '宋体' -f 宋
expect '黑体' --font 黑
expect "center" --align c
expect "text|html|ansi" --format ""
expect "utf-8|utf-16" --encoding utf
expect "" -w ""
expect "--trim" -s 10 -v --tr
complete -p quillmere-cli >/dev/null || { failed=$((failed + 1)); echo "FAIL: not registered"; }

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
