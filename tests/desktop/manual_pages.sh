#!/usr/bin/env bash
# The manual pages and bash completion against the programs' own --help: each
# page lists exactly the options --help lists, renders with man -l without
# warnings, and each completion offers exactly those options.
#   manual_pages.sh SOURCE_DIR BIN_DIR MAN_DIR
set -euo pipefail
source_dir=$1
bin_dir=$2
man_dir=$3
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The options of an Options: section of --help text, one a line, sorted.
help_options() {
  "$bin_dir/$1" --help | awk '/^Options:/ {on = 1; next} /^[^ ]/ {on = 0}
    on && /^  -/ {sub(/^  /, ""); sub(/  .*/, ""); print}' |
    grep -oE -- '(^|[ ,])--?[A-Za-z][A-Za-z0-9-]*' | tr -d ' ,' | sort -u
}
# The options of a page's OPTIONS section: the tagged paragraphs' tags.
page_options() {
  awk '/^\.SH OPTIONS/ {on = 1; next} /^\.SH/ {on = 0} on && tag {print; tag = 0}
    on && /^\.TP/ {tag = 1}' "$1" | sed 's/\\-/-/g; s/\\f[BRI]//g' |
    grep -oE -- '(^|[ ,])--?[A-Za-z][A-Za-z0-9-]*' | tr -d ' ,' | sort -u
}
# The words a completion offers for "-".
completion_options() {
  bash -c '
    _init_completion() { cur=${COMP_WORDS[COMP_CWORD]}; prev=${COMP_WORDS[COMP_CWORD-1]}; }
    _filedir() { :; }
    complete() { :; }
    source "$1"
    COMP_WORDS=("$2" -); COMP_CWORD=1
    "$3"
    printf "%s\n" "${COMPREPLY[@]}"' _ "$1" "$2" "$3" | sort -u
}

for program in orn-convert orn-index orn-thumbnail; do
  page=$man_dir/$program.1
  [ -s "$page" ] || { fail "no page $page"; continue; }
  want=$(help_options "$program")
  [ -n "$want" ] || fail "$program --help lists no options"
  got=$(page_options "$page")
  if [ "$want" != "$got" ]; then
    fail "$program(1) options differ from --help:"
    diff <(echo "$want") <(echo "$got") >&2 || true
  fi
  case $program in
    orn-convert) function=_orn_convert ;;
    orn-index) function=_orn_index ;;
    *) function= ;;
  esac
  if [ -n "$function" ]; then
    completion=$source_dir/resources/desktop/completion/$program
    bash -n "$completion" || fail "$completion does not parse"
    offered=$(completion_options "$completion" "$program" "$function")
    if [ "$want" != "$offered" ]; then
      fail "the completion of $program offers other options than --help:"
      diff <(echo "$want") <(echo "$offered") >&2 || true
    fi
  fi
done

for page in "$man_dir"/*.1; do
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || fail "man -l $page failed"
  [ -z "$warnings" ] || fail "man -l $page: $warnings"
  rendered=$(MANWIDTH=80 man -l "$page" 2>/dev/null)
  name=$(basename "$page" .1)
  grep -q "^NAME" <<<"$rendered" || fail "$page renders no NAME section"
  grep -qE "^ +$name +- " <<<"$rendered" || fail "$page names no $name"
  gzip -dc "$page.gz" | cmp -s - "$page" || fail "$page.gz is not $page"
done
exit "$failures"
