# Sourced by the build scripts. corvane_generator <build folder> prints the
# generator option for cmake: Ninja for a new build folder (it starts a
# target's compiles before the libraries it links are finished, and checks
# what is up to date faster than make); a folder that exists keeps the
# generator it was made with.
corvane_generator() {
  if [ ! -f "$1/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then
    echo "-G Ninja"
  fi
}
