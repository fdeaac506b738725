// The run control of the simulator.
