"""Stand-in for the compiled module that PennyLane Lightning Kokkos adds."""
__version__ = "0.99.4+ersatz"
