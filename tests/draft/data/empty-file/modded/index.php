<?php

// Nothing to see here.
header("Location: ../index.php");
