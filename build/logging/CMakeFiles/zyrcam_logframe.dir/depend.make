# Empty dependencies file for zyrcam_logframe.
# This may be replaced when dependencies are built.
