@echo off
PELMO.EXE
