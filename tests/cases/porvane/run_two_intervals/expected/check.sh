# The records of the time loop in the echo listing (CPU times masked) and the convergence
# table without its two CPU columns.
case_dir=$1
status=0
grep -E '^ (\*\*Time step#|Newton-Raphson Iterations|Time step factor:|Total |Cputime solver|Ratio )' run_gen.out |
  sed -E 's/^( Total accumulated cputime: | Cputime solver only      : | Ratio solver\/total       : ).*/\1@CPU@/' >loop_records.txt
awk 'NR==1{print substr($0,1,40) substr($0,77); next} {print substr($0,1,36) substr($0,73)}' fort.396 >conv_table.txt
for f in loop_records.txt conv_table.txt; do
  if ! cmp -s "$case_dir/golden/$f" "$f"; then
    echo "differs: $f"
    diff "$case_dir/golden/$f" "$f" | head -40
    status=1
  fi
done
[ -f run_save.dat ] || { echo "missing output file: run_save.dat"; status=1; }
head -c 13 run_save.dat | cmp -s - <(printf ' **Time step#') || { echo "restart file header"; status=1; }
exit $status
