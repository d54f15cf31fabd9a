#!/bin/sh
# The NWB export of every fixture of the exports' tests, checked by the shared NWB validator
# (pynwb's reader and validator, the NWB Inspector, the table checks): each file must give
# "0 error(s)", and the export with the subject's fields given also under DANDI's rules. The
# validator must run its full checks: its fallback (a Debian package missing) fails the check.
# Without the validator the check exits 77 (CTest: skipped).
#   nwb_schema_check.sh KMX VALIDATE DATA_DIR WORK_DIR
kmx=$1 validate=$2 data=$3 work=$4
if [ ! -x "$validate" ]; then
  echo "The NWB validator $validate is not there: the schema check is skipped."
  exit 77
fi
rm -rf "$work" && mkdir -p "$work" || exit 1
failed=0
# check [--dandi] NAME.KMX [EXPORT OPTIONS...]
check() {
  mode=
  if [ "$1" = --dandi ]; then
    mode=--dandi
    shift
  fi
  name=$1
  shift
  if ! "$kmx" export nwb "$data/$name" "$work/$name.nwb" "$@"; then
    echo "$name: kmx export nwb failed"
    failed=1
    return
  fi
  report=$("$validate" $mode "$work/$name.nwb" 2>&1)
  if printf '%s\n' "$report" | grep -q '^note: fallback'; then
    printf '%s %s: the validator ran only its fallback:\n%s\n' "$name" "$mode" "$report"
    failed=1
  elif [ "$(printf '%s\n' "$report" | tail -n 1)" = "0 error(s)" ]; then
    echo "$name $mode: 0 error(s)"
  else
    printf '%s %s: %s\n' "$name" "$mode" "$report"
    failed=1
  fi
}
check full_state.KMX
check --dandi nwb_stopped_run.KMX --calibration "$data/nwb_calibration.CAL" --subject-id M7 \
  --species "Mus musculus" --sex F --age P90D --strain C57BL/6J --weight "0.025 kg" \
  --experimenter "Schmidt, Anna" --lab "Hörlabor" --institution Uni \
  --session-start 2024-03-01T09:30+01:00 --dandi
check --dandi nwb_adaptive_run.KMX --subject-id G2 --sex M --date-of-birth 2023-06-01 \
  --species http://purl.obolibrary.org/obo/NCBITaxon_10047 --age-reference birth --dandi
check nwb_adaptive_run.KMX
check default_state.KMX
check lists_1_to_3_only.KMX
check list_cut_at_end.KMX
check erglist_out_of_range.KMX
# Runs through the audio interface with their recorded signal beside them: in volts at the
# electrode, and in full-scale units.
check nwb_signal_run.KMX
check nwb_signal_fullscale.KMX
check --dandi nwb_signal_run.KMX --subject-id M8 --species "Mus musculus" --sex M --age P60D --dandi
exit $failed
