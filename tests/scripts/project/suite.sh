# suite.sh <events>: a test run, written down when it begins and ends. It lasts until the file
# "release" appears beside the events (30 seconds at the most), so that a test starts a till
# while it runs.
events=$1
echo "tests begin" >>"$events"
release="$(dirname "$events")/release"
for _ in $(seq 300); do
  [ -e "$release" ] && break
  sleep 0.1
done
echo "tests end" >>"$events"
