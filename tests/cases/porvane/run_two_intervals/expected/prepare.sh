# The records of the time loop in the echo listing (CPU times masked) and the convergence
# table without its two CPU columns.
grep -E '^ (\*\*Time step#|Newton-Raphson Iterations|Time step factor:|Total |Cputime solver|Ratio )' run_gen.out |
  sed -E 's/^( Total accumulated cputime: | Cputime solver only      : | Ratio solver\/total       : ).*/\1@CPU@/' >loop_records.txt
awk 'NR==1{print substr($0,1,40) substr($0,77); next} {print substr($0,1,36) substr($0,73)}' fort.396 >conv_table.txt
