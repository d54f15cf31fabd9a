#!/bin/sh
# The NWB export of every fixture of the exports' tests, checked by the schema validator: each
# file must give "0 error(s)". Without the validator the check exits 77 (CTest: skipped).
#   nwb_schema_check.sh KMX VALIDATE DATA_DIR WORK_DIR
kmx=$1 validate=$2 data=$3 work=$4
if [ ! -x "$validate" ]; then
  echo "The NWB validator $validate is not there: the schema check is skipped."
  exit 77
fi
rm -rf "$work" && mkdir -p "$work" || exit 1
failed=0
check() {
  name=$1
  shift
  if ! "$kmx" export nwb "$data/$name" "$work/$name.nwb" "$@"; then
    echo "$name: kmx export nwb failed"
    failed=1
    return
  fi
  report=$("$validate" "$work/$name.nwb" 2>&1)
  if [ "$(printf '%s\n' "$report" | tail -n 1)" = "0 error(s)" ]; then
    echo "$name: 0 error(s)"
  else
    printf '%s: %s\n' "$name" "$report"
    failed=1
  fi
}
check full_state.KMX
check nwb_stopped_run.KMX --calibration "$data/nwb_calibration.CAL" --subject-id M7 \
  --species "Mus musculus" --experimenter "A. Schmidt" --lab "Hörlabor" --institution Uni \
  --session-start 2024-03-01T09:30+01:00
check nwb_adaptive_run.KMX
check default_state.KMX
check lists_1_to_3_only.KMX
check list_cut_at_end.KMX
check erglist_out_of_range.KMX
# Runs through the audio interface with their recorded signal beside them: in volts at the
# electrode, and in full-scale units.
check nwb_signal_run.KMX
check nwb_signal_fullscale.KMX
exit $failed
