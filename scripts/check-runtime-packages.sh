#!/usr/bin/env bash
# Checks that every Debian package the built programs need at run time comes
# from scripts/packages/*.txt, directly or through Depends: setup.sh installs
# with --no-install-recommends, so a package that is only recommended (or was
# installed by hand) is missing on a fresh machine although it is here.
# Needed: the owners of every library ldd finds for BUILD_DIR/bin/*, and of
# the data files those libraries read (fonts). Usage: [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)

# Data the libraries read that no linker sees: "file|who reads it".
data_files=(
  "/usr/share/fonts/type1/urw-base35/NimbusRoman-Regular.t1|libwmf draws WMF text with the URW faces"
)

# Installed packages: name, essential, priority, dependencies, provides.
declare -A essential priority depends provider
while IFS=$'\t' read -r name ess prio deps provides; do
  essential[$name]=$ess
  priority[$name]=$prio
  depends[$name]=$deps
  IFS=',' read -ra virtuals <<<"$provides"
  for v in "${virtuals[@]}"; do
    v=${v# }
    v=${v%% *}
    [[ -n $v && -z ${provider[$v]:-} ]] && provider[$v]=$name
  done
done < <(dpkg-query -W -f='${db:Status-Status}\t${Package}\t${Essential}\t${Priority}\t${Pre-Depends}, ${Depends}\t${Provides}\n' |
         awk -F'\t' '$1=="installed"' | cut -f2-)

mapfile -t listed < <(cat "$root"/scripts/packages/*.txt | sed 's/#.*//' | awk 'NF{print $1}' | sort -u)
declare -A wanted
for p in "${listed[@]}"; do wanted[$p]=1; done

# What a fresh machine holds: the base system (essential and required
# packages) plus the lists, each with its Depends as apt would pick them: an
# alternative already wanted, else the first one.
declare -A closure
queue=("${listed[@]}")
for p in "${!essential[@]}"; do
  [[ ${essential[$p]} == yes || ${priority[$p]} == required ]] && queue+=("$p")
done
while ((${#queue[@]})); do
  p=${queue[-1]}
  unset 'queue[-1]'
  [[ -n ${closure[$p]:-} ]] && continue
  closure[$p]=1
  IFS=',' read -ra clauses <<<"${depends[$p]:-}"
  for clause in "${clauses[@]}"; do
    IFS='|' read -ra alternatives <<<"$clause"
    pick=""
    for alt in "${alternatives[@]}"; do
      alt=${alt#"${alt%%[! ]*}"}
      alt=${alt%%[ :]*}
      [[ -z $alt ]] && continue
      [[ -z ${depends[$alt]+x} && -n ${provider[$alt]:-} ]] && alt=${provider[$alt]}
      [[ -z $pick ]] && pick=$alt
      if [[ -n ${wanted[$alt]:-} ]]; then pick=$alt; break; fi
    done
    [[ -n $pick ]] && queue+=("$pick")
  done
done

# Needed files: every library the built programs load, and the data above.
declare -A why
while read -r lib; do
  why[$lib]="loaded by the built programs"
done < <(for f in "$build"/bin/*; do
           [[ -f $f ]] && head -c 4 "$f" | grep -q ELF && ldd "$f" 2>/dev/null
         done | awk '$2 == "=>" && $3 ~ /^\// {print $3} $1 ~ /^\// {print $1}' | grep -v "^$build/" | sort -u)
for entry in "${data_files[@]}"; do why[${entry%%|*}]=${entry#*|}; done

# The packages behind files, in one dpkg call; dpkg knows a merged-/usr file
# under one of its names.
declare -A owners
find_owners() {
  local file real candidates=()
  for file in "$@"; do
    real=$(readlink -f "$file")
    candidates+=("$file" "$real" "${real#/usr}" "/usr$real")
  done
  declare -A by_path
  while IFS= read -r line; do
    [[ $line == *": /"* ]] || continue
    local pkg=${line%%: /*}
    by_path[${line#*: }]=${pkg%%[:,]*}
  done < <(dpkg -S "${candidates[@]}" 2>/dev/null || true)
  for file in "$@"; do
    real=$(readlink -f "$file")
    for c in "$file" "$real" "${real#/usr}" "/usr$real"; do
      if [[ -n ${by_path[$c]:-} ]]; then owners[$file]=${by_path[$c]}; break; fi
    done
  done
}
mapfile -t fonts < <(find /usr/share/fonts -type f \( -name '*.ttf' -o -name '*.otf' -o -name '*.t1' -o -name '*.pfb' \) 2>/dev/null)
find_owners "${!why[@]}" "${fonts[@]}"

failed=0
declare -A reported
for file in "${!why[@]}"; do
  pkg=${owners[$file]:-}
  if [[ -z $pkg ]]; then
    echo "missing: $file (${why[$file]}) belongs to no installed package" >&2
    failed=1
  elif [[ -z ${closure[$pkg]:-} && -z ${reported[$pkg]:-} ]]; then
    echo "not installed by scripts/packages: $pkg, for $file (${why[$file]})" >&2
    reported[$pkg]=1
    failed=1
  fi
done

# fontconfig (the controls library's font list, text in SVG) needs one face.
font_found=0
for face in "${fonts[@]}"; do
  pkg=${owners[$face]:-}
  if [[ -n $pkg && -n ${closure[$pkg]:-} ]]; then font_found=1; break; fi
done
if ((!font_found)); then
  echo "not installed by scripts/packages: a font face for fontconfig" >&2
  failed=1
fi

if ((failed)); then exit 1; fi
echo "run-time packages: ${#why[@]} files, all from scripts/packages and their Depends"
