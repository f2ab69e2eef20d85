"""Stand-in for PennyLane Lightning (the devices live in the stand-in pennylane)."""
__version__ = "0.99.3+ersatz"
