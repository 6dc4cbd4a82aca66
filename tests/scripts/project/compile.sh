# compile.sh <events> <compiler> <arguments...>: the compile, written down before and after.
events=$1
shift
for source; do :; done
echo "compile ${source##*/}" >>"$events"
sleep 1
"$@" || exit
echo "compiled ${source##*/}" >>"$events"
