# Stands in for a test whose tools are missing: fails with MESSAGE.
message(FATAL_ERROR "${MESSAGE}")
